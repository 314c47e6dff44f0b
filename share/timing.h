// Short delays that keep the door kit serving the line, and dice.
#pragma once

// The clock tick count: about 18.2 ticks a second, counting from midnight.
long StartTimer();
// Waits until the tick count is above start + ticks, running od_kernel on
// every check; returns at once when the count is below start (midnight).
void WaitForTimerToElapse(long start, long ticks);
// count + 1 dots, one per one or two ticks.
void pause(int count);
// Seeds the random generator from the current time in seconds.
void randomize();
// 1 + (next random value 0..32767) modulo n: a value from 1 to n (n >= 1).
int randnum(int n);
