#include "SessionChoice.h"
#include "WaylandDesktop.h"

std::unique_ptr<SessionDesktop> OpenWaylandSessionDesktop(const ExportJob* job) {
    return WaylandDesktop::Open(job);
}
