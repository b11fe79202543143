// The built setup program, compiled into the packer (the build generates its definition
// from setup.exe), so that each packer is one file.
#pragma once

#include <cstddef>

extern const unsigned char kSetupStub[];
extern const size_t kSetupStubSize;
