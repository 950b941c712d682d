#pragma once
// The program's three windows, created in a fixed order and kept until the end.

// Creates Form1, Form2 and Form3 in that order and sets their globals. All hidden,
// no table open, the connection not connected.
void CreateForms();
// Destroys them in reverse order and clears the globals.
void DestroyForms();
