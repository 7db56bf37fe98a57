#pragma once
// A loaded object template as an asset (what fields and packages hand around).
#include <memory>

#include "platform/assets/Asset.h"
#include "platform/assets/ObjectTemplate.h"

namespace Engine {

class TemplateAsset : public Asset {
public:
    TemplateAsset(std::string name, std::shared_ptr<const ObjectTemplate> tpl)
        : Asset(std::move(name)), mTemplate(std::move(tpl)) {}
    const std::shared_ptr<const ObjectTemplate>& objectTemplate() const { return mTemplate; }

private:
    std::shared_ptr<const ObjectTemplate> mTemplate;
};

}  // namespace Engine
