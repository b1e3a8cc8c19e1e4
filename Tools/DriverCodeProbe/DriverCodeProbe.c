// Loaded into the player with LD_PRELOAD by Tools/frame-instructions and the game benchmarks, it
// says, into the file HALVO_DRIVER_CODE_REPORT names, each piece of code Mesa's software renderer
// (llvmpipe) makes for a drawing state: "FRAME KIND made NAME" as the piece is begun, and
// "FRAME KIND generated NAME" when LLVM optimizes and compiles it; a piece made and not generated
// came out of Mesa's shader cache.
//
// Every piece is an LLVM module (LLVMModuleCreateWithNameInContext, named "fsN_variantM" for a
// fragment program's variant, "draw_llvm_vs_variantM" for a vertex program's, "setup_variant_M"
// for a triangle set-up function); only a module that misses the cache runs LLVM's passes
// (LLVMRunPasses, twice for each). The kinds are "fragment", "vertex", "setup" and "other".
// FRAME counts the frames presented headless (one glFlush a present) plus one: the frame being
// made. Nothing of Mesa's is read or written.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct LLVMOpaqueModule* LLVMModuleRef;
typedef struct LLVMOpaqueContext* LLVMContextRef;
typedef struct LLVMOpaqueError* LLVMErrorRef;
typedef LLVMModuleRef (*CreateModuleFunction)(const char*, LLVMContextRef);
typedef LLVMErrorRef (*RunPassesFunction)(LLVMModuleRef, const char*, void*, void*);
typedef const char* (*ModuleNameFunction)(LLVMModuleRef, size_t*);
typedef void (*FlushFunction)(void);

static int s_Report = -1;
static long s_Presented;
// The module LLVM's passes last ran on: each generated module gets two runs, said once.
static LLVMModuleRef s_LastGenerated;

static const char* KindOf(const char* name)
{
    if (strncmp(name, "fs", 2) == 0)
        return "fragment";
    if (strncmp(name, "draw_llvm_vs", 12) == 0)
        return "vertex";
    if (strncmp(name, "setup_variant", 13) == 0)
        return "setup";
    return "other";
}

// A line a write, appended: a crash loses none written.
static void Say(const char* what, const char* name)
{
    char line[160];
    const int length = snprintf(line, sizeof(line), "%ld %s %s %s\n", s_Presented + 1, KindOf(name), what, name);
    if (s_Report < 0 || length <= 0 || (size_t)length >= sizeof(line))
        return;
    const ssize_t written = write(s_Report, line, (size_t)length);
    (void)written;
}

__attribute__((constructor)) static void StartProbe(void)
{
    const char* report = getenv("HALVO_DRIVER_CODE_REPORT");
    if (report != NULL)
        s_Report = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

LLVMModuleRef LLVMModuleCreateWithNameInContext(const char* name, LLVMContextRef context)
{
    static CreateModuleFunction s_Create;
    if (s_Create == NULL)
        s_Create = (CreateModuleFunction)dlsym(RTLD_NEXT, "LLVMModuleCreateWithNameInContext");
    s_LastGenerated = NULL;
    Say("made", name != NULL ? name : "");
    return s_Create(name, context);
}

LLVMErrorRef LLVMRunPasses(LLVMModuleRef module, const char* passes, void* machine, void* options)
{
    static RunPassesFunction s_Run;
    static ModuleNameFunction s_Name;
    if (s_Run == NULL)
    {
        s_Run = (RunPassesFunction)dlsym(RTLD_NEXT, "LLVMRunPasses");
        s_Name = (ModuleNameFunction)dlsym(RTLD_NEXT, "LLVMGetModuleIdentifier");
    }
    if (module != s_LastGenerated && s_Name != NULL)
    {
        s_LastGenerated = module;
        size_t length = 0;
        Say("generated", s_Name(module, &length));
    }
    return s_Run(module, passes, machine, options);
}

void glFlush(void)
{
    static FlushFunction s_Flush;
    if (s_Flush == NULL)
        s_Flush = (FlushFunction)dlsym(RTLD_NEXT, "glFlush");
    ++s_Presented;
    s_Flush();
}
