#pragma once

// Every window and control model, the toolkit interface and the headless
// toolkit.

#include "forms/Buttons.h"
#include "forms/Control.h"
#include "forms/DropDownList.h"
#include "forms/Element.h"
#include "forms/Grid.h"
#include "forms/HeadlessToolkit.h"
#include "forms/Keys.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Signal.h"
#include "forms/TextBox.h"
#include "forms/Toolbar.h"
#include "forms/Toolkit.h"
#include "forms/Types.h"
#include "forms/Window.h"
