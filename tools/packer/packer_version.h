// The packer's version, as --version shows it.
#pragma once

#define PACKER_VERSION "1.1.0"
