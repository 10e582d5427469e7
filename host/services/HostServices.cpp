/*
 * Fills the automation class registry with a factory for each host service, keyed by the class's
 * own className, and installs one shared MessageHelper as a global object.
 */
#include "services/HostServices.h"

#include "automation/ClassRegistry.h"
#include "automation/Globals.h"
#include "services/BudgetInfo.h"
#include "services/BudgetUpdate.h"
#include "services/FormFontLoader.h"
#include "services/GLData.h"
#include "services/GLView.h"
#include "services/HelpTool.h"
#include "services/ItemNameList.h"
#include "services/MessageHelper.h"
#include "services/ResourceLoader.h"
#include "services/SecurityInfo.h"
#include "services/SharedProperties.h"

namespace host {

namespace {
template <class T>
void add()
{
    // Each creation by name runs this lambda and so gets a new instance.
    automation::ClassRegistry::instance().registerClass(std::string(T::className),
                                                        [] { return std::make_shared<T>(); });
}
}  // namespace

void registerHostServices()
{
    add<ShareProps>();
    add<LangInfo>();
    add<ResourceLoader>();
    add<GLData>();
    add<GLView>();
    add<BudgetInfo>();
    add<BudgetUpdate>();
    add<SecurityInfo>();
    add<FormFontLoader>();
    add<HelpTool>();
    add<ItemNameList>();
    // MessageHelper, unlike the registered classes, is a single object made here.
    automation::setGlobalObject(MessageHelper::className, std::make_shared<MessageHelper>());
}

}  // namespace host
