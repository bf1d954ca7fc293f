#pragma once

struct ExportJob;

// The thread procedure of an export run: makes the routine's clock, internet session and
// desktop on the worker thread that uses them, then runs the export routine on `job` until it
// is told to stop. Returns the routine's exit code.
int RunExportRoutine(ExportJob* job);
