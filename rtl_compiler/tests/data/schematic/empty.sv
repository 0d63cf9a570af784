// no module here
package p;
endpackage
