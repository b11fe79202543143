// The project's own version, carried by both programs' version resources (and by the
// manifests' assembly identity, which must be kept equal by hand).
#pragma once

#define PROJECT_VERSION_NUMBERS 1,0,0,0
#define PROJECT_VERSION_TEXT "1.0.0.0"
