#include "services/HostServices.h"

#include "automation/ClassRegistry.h"
#include "services/ResourceLoader.h"
#include "services/SharedProperties.h"

namespace host {

namespace {
template <class T>
void add()
{
    automation::ClassRegistry::instance().registerClass(std::string(T::className),
                                                        [] { return std::make_shared<T>(); });
}
}  // namespace

void registerHostServices()
{
    add<ShareProps>();
    add<LangInfo>();
    add<ResourceLoader>();
}

}  // namespace host
