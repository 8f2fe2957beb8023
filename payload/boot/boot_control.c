// Runs from the resource partition at start-up: when an app slot has been selected, its
// configuration becomes the one the manufacturer's app service starts with. Without a selection
// the manufacturer's own configuration stays in effect.
#include <stdio.h>
#include <stdlib.h>

#define CURRENT_CONFIG "/data/tavimor-app/current.cfg"
#define START_CONFIG "/tmp/EasyUI.cfg"
#define START_CONFIG_NEW "/tmp/EasyUI.cfg.new"

static int copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (in == NULL) return -1;
  FILE* out = fopen(to, "wb");
  if (out == NULL) {
    fclose(in);
    return -1;
  }
  char buffer[4096];
  size_t length;
  int failed = 0;
  while ((length = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, length, out) != length) failed = 1;
  }
  if (ferror(in)) failed = 1;
  fclose(in);
  if (fclose(out) != 0) failed = 1;
  return failed ? -1 : 0;
}

int main(void) {
  if (copy_file(CURRENT_CONFIG, START_CONFIG_NEW) != 0) {
    remove(START_CONFIG_NEW);
    return EXIT_SUCCESS;  // no selection: the stock app starts as before
  }
  if (rename(START_CONFIG_NEW, START_CONFIG) != 0) {
    perror("tavimor-boot-control");
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
