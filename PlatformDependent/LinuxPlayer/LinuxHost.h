#pragma once
// The Linux application host: owns the process in place of the phone's application object. It
// registers the classes and managed modules, starts the player on the bundle folder, drives one
// input step and one frame per 1/60 s tick, pauses and resumes with the window's focus, feeds
// touches from SDL or the input script, and quits through the player's clean-up on a closed
// window, SIGINT, SIGTERM or the frame limit. It also defines the two host callbacks.

// The whole program: returns the process's exit status (0 after a clean quit, 1 when the player
// could not start, 2 for a bad command line or input file).
int HalvoHostMain(int argc, char** argv);
