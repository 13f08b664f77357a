// Whether the DirectX 10 run-time libraries the broadcaster program needs are present.
#pragma once

#include <array>

namespace qr::launcher {

// Tested in this order, loaded by exactly these names.
inline constexpr std::array<const char*, 4> kDirectXLibraries = {
    "D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL", "D3DCompiler_43.DLL"};

// True when all four libraries load (the launcher's folder first, then the system's
// search). Each library loaded is released again, once.
bool IsDirectX10Present();

}  // namespace qr::launcher
