#pragma once
// The registration functions of the twelve binding units: each adds its unit's internal calls
// (managed name and native function) to the managed runtime. The script host runs them once at
// start-up, in its own fixed order.

void ExportBaseClass();
void ExportAnimations();
void ExportGraphics();
void ExportGUI();
void ExportGUIUtility();
void ExportHandles();
void ExportMath();
void ExportNetworking();
void ExportNewDynamics();
void ExportScriptAssets();
void ExportUtils();
void ExportiPhoneInput();
