// The version resource of a packed setup (VS_VERSIONINFO), in French with code page 1252:
// what Windows shows in the file's properties and what the setup reads for the registry.
#pragma once

#include <string>

#include "project_file.h"

// The resource's bytes: FileDescription "Installation de " + DisplayName and ProductName,
// then CompanyName, FileVersion/ProductVersion and LegalCopyright when the project gives them.
std::string ComposeVersionResource(const std::string& displayName, const PublisherInfo& info);
