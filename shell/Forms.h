#pragma once
// The program's three windows, created in a fixed order and kept until the end, and
// the one connection their tables share.

class TForm1;
class TForm2;
class TForm3;
class TPult;

// Set by CreateForms, cleared by DestroyForms; null otherwise.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
// The desk window, made after the three.
extern TPult* FormPult;

// Creates the connection, then Form1, Form2 and Form3 in that order (and the desk
// window after them), each given what it uses, and sets their globals. All hidden, no
// table open, the connection not connected.
void CreateForms();
// CreateForms in two steps, so that the main window can be shown before the hidden
// windows are made: the connection and Form1; then Form2, Form3 and the desk window
// (nothing when made already). When making them fails none is kept and the failure
// goes on.
void CreateMainForm();
void CreateHiddenForms();
// Destroys the windows in reverse order, then the connection, and clears the globals.
void DestroyForms();
