#pragma once

class Clock;
class Desktop;
class FileAccess;
class Internet;
class ThreadPriorityControl;
struct ExportJob;

// What the export routine reaches the world through.
struct ExportPlatform {
    Clock& clock;
    FileAccess& files;
    ThreadPriorityControl& threads;
    Internet& internet;
    // The screen and windows of the own capture; when null, every due capture fails for want
    // of a display.
    Desktop* desktop = nullptr;
};

// The worker of an export run: watches the capture file twice a second, and for every later
// modification time counts the capture's colours, writes the GIF image, adds the animation
// frame, updates the animation and uploads the files, narrating each step in the job's status
// log. Runs until the job's routineState asks it to stop, which it looks at only between
// updates; then it sets RoutineIdle and returns 0, the thread's exit code.
int ExportRoutine(ExportJob* job, const ExportPlatform& platform);
