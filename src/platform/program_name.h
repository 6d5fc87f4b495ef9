// The name a program's own lines on standard error begin with ("orbel-vistrel: ..."). The code
// below the programs is shared by the station and the capture tool, so each program sets its
// name once at the start of main and every line it prints names the program that printed it.
#pragma once

#include <string>

// The product's name: the caption of the station's own message boxes.
constexpr const char* PRODUCT_NAME = "Orbel Vistrel";

// "orbel-vistrel" until a program sets another.
const char* ProgramName();
void SetProgramName(const char* name);  // `name` must outlive the program's use of it (a literal)

// A message box said on standard error, as one line: "program: text", with the box's caption
// after the program's name when it is not the product's own ("program: caption: text").
void SayMessageBox(const std::string& text, const std::string& caption);
