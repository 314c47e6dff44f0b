// The scripted clock and random generator of the test build (xybor_seamed),
// read from the environment at start:
//   XYBOR_TEST_DATE    YYYYMMDD, today's date
//   XYBOR_TEST_TIME    seconds since midnight, the time of day (fixed)
//   XYBOR_TEST_RANDOM  comma-separated values 0..32767 the generator returns
//                      in turn, over and over; reseeding does not change it
//   XYBOR_KEYWAIT_FD   the door kit's waits reported (app/wait_report.h)
// A variable that is not set leaves that part real. The tick count always
// runs with the real clock, so every wait ends.
#pragma once

void install_scripted_seams();
