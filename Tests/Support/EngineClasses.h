#pragma once
// Brings the class registry up once per test program, the way the player's start-up does: the
// program's preparation first, then the registration of every class the program holds. The full
// test support's main prepares by keeping every engine class and putting audio on the loopback
// device; a program of the lower libraries registers only the classes it links.

void EnsureEngineClassesRegistered();
// Set by a test program's main before any test runs.
void SetEngineClassPreparation(void (*prepare)());
