// Application windows.
