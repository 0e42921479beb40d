#pragma once
// Registers the library's interface layouts ("MasterView", "DetailView") by name.

void register_library_layouts();
