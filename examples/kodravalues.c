/* kodravalues: reads a KODRA particle counter through libserlink32: who it
 * is, then starts it, prints its particle counts a few times and stops it.
 *
 *   kodravalues PORT ADDRESS [READINGS]      e.g.  kodravalues 3 7 5
 *
 * ADDRESS is the counter's bus address (0..254); READINGS defaults to 3, one
 * per second. The port stays open for the whole run.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "serlink32/serlink32.h"

static int fail(const char* what, int32_t err) {
  fprintf(stderr, "%s: %s\n", what, GetErrorStateText_QLX(err));
  CloseAllPorts_QLX();
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s PORT ADDRESS [READINGS]\n", argv[0]);
    return 2;
  }
  const int32_t port = atoi(argv[1]);
  const int32_t address = atoi(argv[2]);
  const int readings = argc > 3 ? atoi(argv[3]) : 3;
  int32_t err = 0;

  OpenPortExt_QLX(port, 9600, &err);
  if (err != 0) return fail("open", err);

  const char* identity = SearchOneDevice_KODRA(port, address, &err);
  if (err != 0) return fail("identify", err);
  printf("COM%d, address %d: %s\n", (int)port, (int)address, identity);

  if (!StartMeasuring_KODRA(port, address, 0, &err)) return fail("start", err);
  for (int i = 0; i < readings; ++i) {
    /* b = 0, c = 0, d = 0: the counts of every size channel, blank-separated. */
    const char* counts = GetMeasuringValues_KODRA(port, address, 0, 0, 0, &err);
    if (err != 0) return fail("values", err);
    const int32_t elapsed = GetElapsedTime_ms_KODRA(port, address, 0, &err);
    printf("  %6.1f s  counts: %s\n", elapsed / 1000.0, counts);
    if (i + 1 < readings) sleep(1);
  }
  if (!StopMeasuring_KODRA(port, address, 0, &err)) return fail("stop", err);

  CloseAllPorts_QLX();
  return 0;
}
