#!/usr/bin/env python3
"""HTTPS test peer on loopback with a certificate authority of its own, made at start.

Usage: https_server.py FOLDER. Writes FOLDER/ca.pem, serves files from FOLDER/files, logs every
request path to FOLDER/requests.log and writes its port to FOLDER/port when ready.
Paths: /zeros/N (N zero bytes), /files/NAME, /redirect-http/NAME, /redirect-https/NAME.
"""
import http.server
import os
import ssl
import subprocess
import sys

folder = sys.argv[1]
files = os.path.join(folder, "files")
os.makedirs(files, exist_ok=True)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
key, csr, pem = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
ext = os.path.join(folder, "server.ext")
with open(ext, "w") as handle:
    handle.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=Tavimor test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign")
openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
        "-out", pem, "-days", "2", "-extfile", ext)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        kind, _, rest = self.path.lstrip("/").partition("/")
        if kind == "zeros":
            self.send_zeros(int(rest))
        elif kind == "files" and os.path.isfile(os.path.join(files, rest)):
            with open(os.path.join(files, rest), "rb") as handle:
                body = handle.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif kind in ("redirect-http", "redirect-https"):
            scheme = "http" if kind == "redirect-http" else "https"
            self.send_response(302)
            self.send_header("Location", f"{scheme}://127.0.0.1:{self.server.server_port}/files/{rest}")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def send_zeros(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        block = bytes(1 << 20)
        try:
            while size > 0:
                piece = min(size, len(block))
                self.wfile.write(block[:piece])
                size -= piece
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(pem, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as handle:
    handle.write(str(server.server_port))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
