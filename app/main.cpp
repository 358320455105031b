#include "app/CRowvexApp.h"

int main(int argc, char** argv)
{
    CRowvexApp app(argc, argv);
    return app.run();
}
