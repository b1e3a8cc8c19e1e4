#pragma once
// One headless OpenGL ES context per test program, made on first use and kept until the process
// ends: Mesa keeps memory of its own after drawing that only a live display still reaches.
class HeadlessGLContext;

// Null when EGL cannot give a context; the reason is then in the test's failure message.
HeadlessGLContext* GetSharedHeadlessGLContext();
