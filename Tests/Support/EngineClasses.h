#pragma once
// Brings the class registry up once per test program, the way the player's start-up does:
// the class-keeping calls first, then the registration of every kept class.

void EnsureEngineClassesRegistered();
