package android.app;

/** Stands in for the device's activity base class, so the bridge's field type is the real one. */
public class Activity {}
