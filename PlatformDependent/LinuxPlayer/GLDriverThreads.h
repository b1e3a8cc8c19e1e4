#pragma once
// Whether Mesa's software renderer (llvmpipe) draws on threads of its own, chosen before the GL
// driver starts: the engine keeps it on the thread that calls GL unless the user asked otherwise.
#include <string>

// Sets LP_NUM_THREADS to 0 when the environment leaves it unset or empty. When the user's own
// value gives llvmpipe rasterizer threads, leaves it and gives the line that tells the user what
// that risks; otherwise "". Call it before the first GL context is made and, where the program
// can, before it starts any thread: setenv races every other thread's reading of the environment.
std::string ChooseGLDriverThreads();
