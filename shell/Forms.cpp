#include "shell/Forms.h"

#include "browser/Unit2.h"
#include "editor/Unit3.h"
#include "shell/Unit1.h"

void CreateForms() {
    Form1 = new TForm1();
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
}

void DestroyForms() {
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}
