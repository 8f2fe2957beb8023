/*
 * Serves the clock's HTTP ports as the config describes them. start_web_interface opens a Listener
 * on 80 and 8080 when port_used says the config needs them, and every connection goes to serve.
 * serve either applies a raw misbehaviour or reads one request, logs it, picks a response and
 * sends it with Connection: close. Responses come first from the port's configured routes, then
 * from the app's status endpoint, then from the manufacturer pages on port 80, and otherwise a
 * JSON 404. All connection threads read the same config; only the log file is guarded.
 */
#include "fakeclock/web_interface.h"

#include <QByteArray>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>

namespace fakeclock {

namespace {

// Caps both the head and the body read from one request at 1 MiB.
constexpr std::size_t REQUEST_LIMIT = 1 << 20;

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool truncate = false;  // announce more bytes than are sent, then close
};

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::optional<Request> read_request(const Socket& socket) {
  std::string data;
  std::size_t end;
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    std::string more = socket.receive(4096);
    // Gives up when the peer closes before the blank line or when the head has grown past the
    // limit.
    if (more.empty() || data.size() > REQUEST_LIMIT) return std::nullopt;
    data += more;
  }
  Request request;
  std::string_view head(data.data(), end);
  std::size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  std::size_t space = line.find(' ');
  request.method = std::string(line.substr(0, space));
  // The path lies between the first and the last space, so "GET /api/status HTTP/1.1" gives method
  // GET and path /api/status.
  request.path = std::string(line.substr(space + 1, line.rfind(' ') - space - 1));
  while (line_end != std::string_view::npos) {
    std::size_t next = head.find("\r\n", line_end + 2);
    std::string_view header = head.substr(line_end + 2, next - line_end - 2);
    // Lines without a colon are skipped. Names are lower-cased, leading spaces are dropped from
    // values, and a repeated name keeps its last value.
    if (std::size_t colon = header.find(':'); colon != std::string_view::npos) {
      std::string_view value = header.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      request.headers[lower(std::string(header.substr(0, colon)))] = std::string(value);
    }
    line_end = next;
  }
  // Bytes already read past the blank line start the body. More is read until Content-Length (0
  // when absent) or the limit is reached, and an early close leaves the body short.
  request.body = data.substr(end + 4);
  std::size_t length = std::stoul(request.headers.contains("content-length")
                                      ? request.headers["content-length"]
                                      : std::string("0"));
  while (request.body.size() < length && request.body.size() < REQUEST_LIMIT) {
    std::string more = socket.receive(65536);
    if (more.empty()) break;
    request.body += more;
  }
  return request;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    // Codes without a name still get a reason word.
    default: return "Status";
  }
}

void send_response(const Socket& socket, const Response& response) {
  // With truncate, the head promises 100 bytes more than are sent, and the connection closes when
  // the handler returns. So a 5-byte body announces 105, and the client sees a short read.
  std::size_t announced = response.body.size() + (response.truncate ? 100 : 0);
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
  socket.send_all(head);
  socket.send_all(response.body);
}

Response json_response(const Json& body, int status = 200) {
  return {status, {{"Content-Type", "application/json"}}, tavimor::request_body(body)};
}

Response not_found() { return json_response({{"error", "not_found"}}, 404); }

Response configured_route(const Json& route, const Request& request) {
  Response response;
  response.status = route.value("status", 200);
  if (auto headers = route.find("headers"); headers != route.end()) {
    for (const auto& [name, value] : headers->items()) {
      response.headers.emplace_back(name, value.get<std::string>());
    }
  }
  // An echo route answers with the request as JSON under the route's status, leaving out the body
  // settings below.
  if (route.value("echo", false)) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    return json_response(
        {{"method", request.method}, {"path", request.path}, {"headers", headers},
         {"body", request.body}},
        response.status);
  }
  response.body = route.value("body", std::string());
  // body_size pads the body with x or cuts it: body "x" with body_size 65537 gives 65537 x
  // characters.
  if (route.contains("body_size")) response.body.resize(route["body_size"].get<std::size_t>(), 'x');
  response.truncate = route.value("truncate", false);
  return response;
}

bool authorised(const Json& app, const Request& request) {
  if (!app.contains("password")) return true;
  // The credentials are the base64 of a fixed user name, a colon and the password, and the header
  // must match the whole resulting string exactly. Without a password, every request passes.
  std::string credentials = "tavimor:" + app["password"].get<std::string>();
  std::string expected =
      "Basic " + QByteArray::fromStdString(credentials).toBase64().toStdString();
  auto given = request.headers.find("authorization");
  return given != request.headers.end() && given->second == expected;
}

std::optional<Response> app_route(const Json& app, const Request& request) {
  if (request.path != "/api/status") return std::nullopt;
  if (!authorised(app, request)) {
    return Response{401, {{"WWW-Authenticate", "Basic realm=\"Tavimor TC002\""}}, "{}"};
  }
  Json status = {{"target", app.value("target", Json("tc002"))},
                 {"mode", app.value("mode", "live")},
                 {"version", app.value("version", Json("1.0.0"))}};
  // A null target in the config removes the member, while alarm is copied as given.
  if (status["target"].is_null()) status.erase("target");
  if (app.contains("alarm")) status["alarm"] = app["alarm"];
  return json_response(status);
}

std::string page(const std::string& title) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body><div id=\"app\"></div></body></html>";
}

std::optional<Response> manufacturer_route(const Json& stock, const Request& request) {
  if (request.path == "/getBase") {
    std::string kind = stock.value("getbase", "ok");
    if (kind == "missing") return not_found();
    // not_json answers plain text with status 200 instead of JSON.
    if (kind == "not_json") return Response{200, {}, "ip=192.168.77.2"};
    Json base = {{"ip", "0.0.0.0"},       {"mac", "48:27:e2:00:00:01"},
                 {"ssid", "Home"},        {"devSn", "TC002-0001"},
                 {"appVer", stock.value("app_version", Json("2.1.0"))}, {"mcuVer", "1.0"}};
    if (kind == "missing_mcuver") base.erase("mcuVer");
    return json_response(base);
  }
  Json pages = stock.value("pages", Json::object());
  // A configured page wins over the built-in paths: a number as its value gives 404, and a string
  // becomes the page title.
  if (pages.contains(request.path)) {
    if (pages[request.path].is_number()) return not_found();
    return Response{200, {{"Content-Type", "text/html"}}, page(pages[request.path])};
  }
  for (const char* known : {"/settings/general", "/uclockInfo.html", "/"}) {
    if (request.path == known) {
      return Response{200, {{"Content-Type", "text/html"}}, page("Ulanzi Clock")};
    }
  }
  // Without a match here, the caller answers 404.
  return std::nullopt;
}

bool app_on(const Json& config, int port) {
  if (!config.contains("app")) return false;
  // Without a ports list, the app serves 8080 only.
  Json ports = config["app"].value("ports", Json::array({8080}));
  return std::ranges::find(ports, Json(port)) != ports.end();
}

// Appends "PORT METHOD PATH" to the configured log, so tests can see what was asked in which order.
void log_request(const Json& config, int port, const Request& request) {
  // One lock shared by all ports keeps appends from concurrent connection threads whole; the file
  // is reopened for each request.
  static std::mutex mutex;
  if (!config.contains("log")) return;
  std::lock_guard lock(mutex);
  std::ofstream(config["log"].get<std::string>(), std::ios::app)
      << port << " " << request.method << " " << request.path << "\n";
}

void serve_http(const Json& config, int port, const Socket& socket) {
  std::optional<Request> request = read_request(socket);
  if (!request) return;
  log_request(config, port, *request);
  std::string key = std::to_string(port);
  Json routes = config.value("routes", Json::object()).value(key, Json::object());
  std::optional<Response> response;
  // A configured route for this port shadows the app. When the app gives nothing, as for any path
  // but /api/status, port 80 still tries the manufacturer pages.
  if (routes.contains(request->path)) {
    response = configured_route(routes[request->path], *request);
  } else if (app_on(config, port)) {
    response = app_route(config["app"], *request);
  }
  if (!response && port == 80 && config.contains("manufacturer")) {
    response = manufacturer_route(config["manufacturer"], *request);
  }
  send_response(socket, response.value_or(not_found()));
}

void serve(const Json& config, int port, Socket socket) {
  // nonhttp sends a fixed banner and closes without reading. silent reads until the client closes
  // and never answers. redirect answers one request with a 302.
  std::string raw = config.value("raw", Json::object()).value(std::to_string(port), "");
  if (raw == "nonhttp") {
    socket.send_all("SSH-2.0-dropbear_2019.78\r\nProtocol mismatch.\r\n");
  } else if (raw == "silent") {
    while (!socket.receive(4096).empty()) {
    }
  } else if (raw == "redirect") {
    if (read_request(socket)) {
      send_response(socket, {302, {{"Location", "http://192.168.77.3/api/status"}}, ""});
    }
  } else {
    serve_http(config, port, socket);
  }
}

bool port_used(const Json& config, int port) {
  std::string key = std::to_string(port);
  return app_on(config, port) || (port == 80 && config.contains("manufacturer")) ||
         config.value("raw", Json::object()).contains(key) ||
         config.value("routes", Json::object()).contains(key);
}

}  // namespace

std::vector<std::unique_ptr<Listener>> start_web_interface(const Json& config) {
  std::vector<std::unique_ptr<Listener>> listeners;
  // Only ports 80 and 8080 are ever opened, whatever the app's ports list holds. The lambda holds
  // config by reference, so config must outlive the listeners.
  for (int port : {80, 8080}) {
    if (!port_used(config, port)) continue;
    listeners.push_back(std::make_unique<Listener>(
        config["ip"].get<std::string>(), port,
        [&config, port](Socket socket) { serve(config, port, std::move(socket)); }));
  }
  return listeners;
}

}  // namespace fakeclock
