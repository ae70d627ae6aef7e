/*
 * Builds a panel's buttons and labels from tables, then links focus by control name.
 */
#include "CommandRows.h"

void MakeCommandButtons(TShellForm& form, QWidget* parent,
                        std::span<const TCommandButtonRow> rows) {
    for (const TCommandButtonRow& row : rows) {
        auto* button = new TButton(parent, row.Name, QString::fromUtf8(row.Caption), row.Geometry);
        // The lambda owns this copy because clicks come after the loop; form is held by reference
        // and must outlive the buttons.
        const QString command = QString::fromUtf8(row.Command);
        button->OnClick = [&form, command] { form.QueueCommand(command); };
    }
}

void MakeLabels(QWidget* parent, std::span<const TLabelRow> rows) {
    for (const TLabelRow& row : rows) {
        auto* label = new TLabel(parent, row.Name, QString::fromUtf8(row.Caption), row.Position);
        if (row.FontSize != 12 || row.Bold)
            label->SetFont(row.FontSize, row.Bold);
    }
}

void SetTabOrder(QWidget* parent, std::span<const char* const> names) {
    // Links neighbours: A, B, C gives A-B, then B-C; fewer than two names link nothing.
    for (std::size_t i = 1; i < names.size(); ++i)
        QWidget::setTabOrder(parent->findChild<QWidget*>(names[i - 1]),
                             parent->findChild<QWidget*>(names[i]));
}
