// The product screens the shared photo flow opens by class name: the markers screen
// and the face chooser. install() hands the maker to KelvoImagePicker; calling it
// again changes nothing.
#pragma once

#include <QString>
#include <memory>

class ViewController;

namespace PhotoFlowScreens {
std::shared_ptr<ViewController> make(const QString& className, const QString& nibName);
void install();
}  // namespace PhotoFlowScreens
