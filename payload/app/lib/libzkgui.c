// Development stand-in for the app's UI library: the manufacturer's app service loads it and calls
// its entry points. It only writes its ready file, which is what the installer watches for.
#include <stdio.h>
#include <string.h>

#define READY_FILE "/tmp/tavimor-ota-ready"

// Writes "<slot> <version>" into the ready file; returns 0 on success, -1 otherwise.
int tavimor_app_ready(const char* slot, const char* version) {
  if (slot == NULL || version == NULL || strlen(slot) != 1) return -1;
  FILE* file = fopen(READY_FILE, "w");
  if (file == NULL) return -1;
  int written = fprintf(file, "%s %s\n", slot, version);
  return (fclose(file) == 0 && written > 0) ? 0 : -1;
}
