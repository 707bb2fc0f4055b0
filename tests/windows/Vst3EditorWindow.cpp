// Opens the bundle's editor the way a Windows host does, through the raw VST 3 interfaces: the
// processor component and its edit controller connected to each other, the controller's editor
// view attached to a borderless top-level window of the given title at (40, 40), sized as the
// view asks. Runs the window's messages until its standard input ends, then closes the view and
// the plug-in. Prints the view's size, or what failed; exits 0 only when every step succeeded. Run
// under Wine, whose window is an X window of the same title (editor_under_wine_test.sh).
// usage: quintarelo_vst3_editor_window TITLE

#include "RawKit.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <windows.h>

#include <iostream>
#include <string>
#include <thread>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
// The component and the controller of one plug-in, each the other's connection point, as a host
// connects them when they are separate objects. Failures are reported to GoogleTest.
class ConnectedController
{
public:
    ConnectedController (IPluginFactory& factory, Vst::IComponent& component)
    {
        TUID controllerId {};

        if (component.getControllerClassId (controllerId) != kResultOk
            || factory.createInstance (controllerId, Vst::IEditController_iid, (void**) &controller) != kResultOk
            || controller == nullptr)
        {
            ADD_FAILURE() << "the factory made no edit controller";
            return;
        }

        EXPECT_EQ (controller->initialize (nullptr), kResultOk);
        component.queryInterface (Vst::IConnectionPoint_iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerPoint);

        if (componentPoint == nullptr || controllerPoint == nullptr)
        {
            ADD_FAILURE() << "the component or the controller is no connection point";
            return;
        }

        EXPECT_EQ (componentPoint->connect (controllerPoint), kResultOk);
        EXPECT_EQ (controllerPoint->connect (componentPoint), kResultOk);
    }

    ~ConnectedController()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            componentPoint->disconnect (controllerPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
    }

    Vst::IEditController* get() const noexcept { return controllerPoint != nullptr ? controller : nullptr; }

private:
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// A borderless top-level window that only paints its background, as a host's frame around a view.
HWND makeHostWindow (const std::string& title, const ViewRect& size)
{
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA (nullptr);
    windowClass.lpszClassName = "QuintareloEditorHost";
    RegisterClassA (&windowClass);

    return CreateWindowExA (0, windowClass.lpszClassName, title.c_str(), WS_POPUP | WS_VISIBLE, 40, 40,
                            size.getWidth(), size.getHeight(), nullptr, nullptr, windowClass.hInstance, nullptr);
}

// Ends the window's message loop on the main thread once standard input ends.
void quitAtEndOfInput (DWORD mainThread)
{
    std::thread ([mainThread] {
        for (std::string line; std::getline (std::cin, line);)
        {
        }

        PostThreadMessageA (mainThread, WM_QUIT, 0, 0);
    })
        .detach();
}

bool showEditor (const std::string& title)
{
    const quintarelo::vst3host::Vst3Module module (bundleModulePath);

    if (module.getFactory() == nullptr)
    {
        std::cerr << module.getError() << "\n";
        return false;
    }

    InitialisedComponent component (*module.getFactory());
    ConnectedController controller (*module.getFactory(), component.get());

    if (! component.isReady() || controller.get() == nullptr)
        return false;

    auto* view = controller.get()->createView (Vst::ViewType::kEditor);

    if (view == nullptr)
    {
        std::cerr << "the controller made no editor view\n";
        return false;
    }

    ViewRect size;
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ (view->getSize (&size), kResultOk);
    auto* window = makeHostWindow (title, size);
    EXPECT_NE (window, nullptr);
    EXPECT_EQ (view->attached (window, kPlatformTypeHWND), kResultOk);
    std::cout << "editor " << size.getWidth() << " x " << size.getHeight() << " in \"" << title << "\"" << std::endl;

    quitAtEndOfInput (GetCurrentThreadId());

    for (MSG message; GetMessageA (&message, nullptr, 0, 0) > 0;)
    {
        TranslateMessage (&message);
        DispatchMessageA (&message);
    }

    EXPECT_EQ (view->removed(), kResultOk);
    view->release();
    DestroyWindow (window);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quintarelo_vst3_editor_window TITLE\n";
        return 2;
    }

    // The steps report what fails to GoogleTest, which has no test running here and keeps
    // it as an ad hoc result.
    const auto shown = showEditor (argv[1]);
    return shown && ! ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 0 : 1;
}
