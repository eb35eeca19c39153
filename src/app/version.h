#pragma once
// The program's version as the windows and the protocol show it.

namespace plvx::app {

inline constexpr const char* kVersion = " 8.0";  // with its leading blank
inline constexpr const char* kVersionDate = "01.09.2022";

}  // namespace plvx::app
