#pragma once

class QDialog;

// Gives a tool window its frame: a fixed dialog frame without minimise or maximise
// buttons, fixed at the size its layout asks for. A dialog with an owner stays out of
// the task bar, and Qt centres it over its owner when it is shown.
void setToolFrame(QDialog &dialog);
