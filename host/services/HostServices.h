#pragma once

namespace host {

// Registers every host service class under its programmatic identifier in
// the process's class registry, so that a component loaded by the host
// creates them by name, and installs the global MessageHelper object.
void registerHostServices();

}  // namespace host
