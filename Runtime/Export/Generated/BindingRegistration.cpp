#include "Runtime/Export/Generated/BindingRegistration.h"

// Placeholders: no binding unit registers an internal call yet.
void ExportBaseClass() {}
void ExportAnimations() {}
void ExportGraphics() {}
void ExportGUI() {}
void ExportGUIUtility() {}
void ExportHandles() {}
void ExportMath() {}
void ExportNetworking() {}
void ExportNewDynamics() {}
void ExportScriptAssets() {}
void ExportUtils() {}
void ExportiPhoneInput() {}
