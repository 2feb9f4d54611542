// The size slider as assistive technology reads it.
#include "window/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>

#include "placement/presets.h"

namespace ordelux {

namespace {

// The dynamic property that marks a slider whose positions are the presets.
constexpr char kSizeSliderProperty[] = "ordeluxSizeSlider";

// A position with no preset reads as its bare number, so the slider still has a text to report.
QString sizeTextAt(int position) {
    const std::optional<TargetPreset> preset = presetAt(position);
    if (!preset) return QString::number(position);
    // Plain digits read aloud better than the caption's full-width ones.
    return QStringLiteral("%1×%2").arg(preset->scr_w).arg(preset->scr_h);
}

// The numbers stay slider positions and only the text is turned into a size, so a reader can step
// the slider by its value interface and still speak "1024×768".
class SizeSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SizeSliderAccessible(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The cast picks the value base before the pointer becomes void*; the two bases lie at
    // different addresses, so a plain `this` would be read as the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text which) const override {
        // AT-SPI of this Qt has no value text: the description carries it to screen readers.
        if (which == QAccessible::Value ||
            (which == QAccessible::Description && slider()->accessibleDescription().isEmpty()))
            return sizeTextAt(slider()->value());
        return QAccessibleWidget::text(which);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

  private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
};

// Null leaves the object to Qt's other factories. A slider without the property gives an invalid
// QVariant, which reads as false, so ordinary sliders keep Qt's own interface.
QAccessibleInterface* sizeSliderFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QSlider") || !object->property(kSizeSliderProperty).toBool())
        return nullptr;
    return new SizeSliderAccessible(static_cast<QSlider*>(object));
}

}  // namespace

void reportSizeAsSliderValue(QSlider* slider) {
    // The static is initialised once, so the factory is installed a single time however many
    // sliders are marked.
    static const bool installed = [] {
        QAccessible::installFactory(sizeSliderFactory);
        return true;
    }();
    (void)installed;
    slider->setProperty(kSizeSliderProperty, true);
    // With the slider as context the connection ends with it, so the captured pointer cannot
    // outlive it. The event names the description because that is where text() puts the size.
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider] {
        QAccessibleEvent changed(slider, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

}  // namespace ordelux
