// The permanent boot support's library: finds the configuration of the selected app slot.
#include <stdio.h>
#include <string.h>

#define CURRENT_CONFIG "/data/tavimor-app/current.cfg"

// Copies the selected slot's configuration into buffer (NUL-terminated); returns its length, or -1
// when there is none or it does not fit.
int tavimor_boot_config(char* buffer, size_t size) {
  if (buffer == NULL || size == 0) return -1;
  FILE* file = fopen(CURRENT_CONFIG, "rb");
  if (file == NULL) return -1;
  size_t length = fread(buffer, 1, size - 1, file);
  int complete = feof(file) && !ferror(file);
  fclose(file);
  if (!complete || length == 0) return -1;
  buffer[length] = '\0';
  return (int)strlen(buffer);
}
