// Keeps the dialog library non-empty while an area has no dialogs yet.
