#pragma once
// The managed runtime's handle types, declared the way its embedding headers declare them, so
// engine headers can name them without including the runtime.

typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoException MonoException;
typedef struct _MonoReflectionType MonoReflectionType;

// A boolean as scripts pass it to internal calls: one byte, true when non-zero.
typedef unsigned char ScriptingBool;
