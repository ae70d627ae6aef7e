// main() of every window program: the TForm1 of the Unit1.h on its include path (its own).
#include "Unit1.h"
#include "platform/core/Options.h"
#include "platform/keeper/Keeper.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    // The program is also its own line keeper: started as one, it is nothing else.
    if (const auto status = RunAsLineKeeper(argc, argv))
        return *status;
    if (const auto status = TakeToolOptions(argc, argv))
        return *status;
    TApplication application(argc, argv);
    TForm1 form;
    form.show();
    return application.Run();
}
