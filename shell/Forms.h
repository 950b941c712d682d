#pragma once
// The program's three windows, created in a fixed order and kept until the end, and
// the one connection their tables share.

class TForm1;
class TForm2;
class TForm3;

// Set by CreateForms, cleared by DestroyForms; null otherwise.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;

// Creates the connection, then Form1, Form2 and Form3 in that order, each given what
// it uses, and sets their globals. All hidden, no table open, the connection not
// connected.
void CreateForms();
// Destroys the windows in reverse order, then the connection, and clears the globals.
void DestroyForms();
