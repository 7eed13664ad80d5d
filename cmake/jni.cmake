# JNI for the Android bridge. An Android build takes jni.h from the NDK (FindJNI knows it, and
# nothing needs a JVM library there). A desktop build takes jni.h and the JVM library from the JDK
# whose javac is on the PATH, so the test classes it compiles are run by the same Java.
# Sets VIZA_JNI_INCLUDE_DIRS (empty when no jni.h was found) and, on the desktop, VIZA_JVM_LIBRARY
# and the Java_* variables of FindJava. Included from each directory that needs it: find_package
# results are cached, so including it again is cheap.
if(ANDROID)
  find_package(JNI)
else()
  find_package(Java COMPONENTS Development)
  if(Java_JAVAC_EXECUTABLE AND NOT DEFINED JAVA_HOME)
    file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" _viza_javac)
    get_filename_component(_viza_jdk_bin "${_viza_javac}" DIRECTORY)
    get_filename_component(JAVA_HOME "${_viza_jdk_bin}" DIRECTORY)
  endif()
  find_package(JNI COMPONENTS JVM)
endif()

set(VIZA_JNI_INCLUDE_DIRS "")
if(JAVA_INCLUDE_PATH)
  set(VIZA_JNI_INCLUDE_DIRS ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
endif()
set(VIZA_JVM_LIBRARY "")
if(JAVA_JVM_LIBRARY)
  set(VIZA_JVM_LIBRARY ${JAVA_JVM_LIBRARY})
endif()
