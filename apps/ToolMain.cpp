// main() of every window program: the TForm1 of the Unit1.h on its include path (its own).
#include "Unit1.h"
#include "platform/core/Options.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    if (const auto status = TakeToolOptions(argc, argv))
        return *status;
    TApplication application(argc, argv);
    TForm1 form;
    form.show();
    return application.Run();
}
