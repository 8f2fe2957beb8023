#include <cstdio>

int main() {
  std::fputs("tavimor-installer: nothing is available in this build yet\n", stderr);
  return 1;
}
