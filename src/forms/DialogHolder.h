#pragma once

// The process-wide instance of a dialog window, as a window's design name
// refers to it: the loaded dialog while there is one, else a new one, not
// loaded yet, so that each opening after a close starts from the design.

#include <memory>
#include <utility>

namespace forms {

template <class Dialog>
class DialogHolder {
public:
    // The loaded dialog, or a new one in its place.
    static std::shared_ptr<Dialog> current()
    {
        auto& held = slot();
        if (!held || !held->isLoaded())
            held = std::make_shared<Dialog>();
        return held;
    }

    // Lets go of the dialog, unloading it first if it is still loaded.
    static void release()
    {
        auto dialog = std::exchange(slot(), nullptr);
        if (dialog && dialog->isLoaded())
            dialog->unload();
    }

private:
    static std::shared_ptr<Dialog>& slot()
    {
        static std::shared_ptr<Dialog> dialog;
        return dialog;
    }
};

}  // namespace forms
