// Selects an app slot: usage "ota-switch a" or "ota-switch b". The slot's configuration becomes
// the current one; the replaced one is kept as the previous configuration.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ROOT "/data/tavimor-app/"

int main(int argc, char** argv) {
  if (argc != 2 || (strcmp(argv[1], "a") != 0 && strcmp(argv[1], "b") != 0)) {
    fputs("usage: ota-switch a|b\n", stderr);
    return 2;
  }
  char slot_config[64];
  snprintf(slot_config, sizeof slot_config, ROOT "%s/EasyUI.cfg", argv[1]);
  FILE* in = fopen(slot_config, "rb");
  FILE* out = in ? fopen(ROOT "current.cfg.new", "wb") : NULL;
  if (out == NULL) {
    if (in) fclose(in);
    perror("ota-switch");
    return 1;
  }
  char buffer[4096];
  size_t length;
  int failed = 0;
  while ((length = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, length, out) != length) failed = 1;
  }
  fclose(in);
  if (fclose(out) != 0 || failed) {
    remove(ROOT "current.cfg.new");
    return 1;
  }
  rename(ROOT "current.cfg", ROOT "previous.cfg");  // absent on a first selection
  if (rename(ROOT "current.cfg.new", ROOT "current.cfg") != 0) {
    perror("ota-switch");
    return 1;
  }
  return 0;
}
