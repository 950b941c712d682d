#pragma once
// The names the reports read of what they add to the desk's data (the steps are in
// database/DeskSchema.cpp with the desk's own).

namespace desk::schema {

// Text columns of "Pravila": the library's name and address, printed on letters and slips.
inline constexpr const char* kLibraryName = "Naziv_Biblioteke";
inline constexpr const char* kLibraryAddress = "Adresa_Biblioteke";

}  // namespace desk::schema
